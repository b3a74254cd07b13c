#pragma once
// The common namespace of tracking event types: feature modules declare their
// own event types inside it (TrackingEvent::SearchLocationPicker). A namespace
// rather than a type, so that other libraries can add to it.

namespace qmutils::TrackingEvent {}
