#pragma once
// The reactive streams stand-in: everything at once.

#include "Platform/Combine/Cancellable.hpp"
#include "Platform/Combine/Published.hpp"
#include "Platform/Combine/Publisher.hpp"
#include "Platform/Combine/Publishers.hpp"
#include "Platform/Combine/Scheduler.hpp"
#include "Platform/Combine/Subjects.hpp"
