#pragma once
// The location stand-in: location values, placemarks, errors, the location
// manager with its scripted source, and the geocoder.

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/CoreLocation/CLPlacemark.hpp"
