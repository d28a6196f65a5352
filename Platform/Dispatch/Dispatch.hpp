#pragma once

#include <Dispatch/Clock.hpp>
#include <Dispatch/DispatchQueue.hpp>
#include <Dispatch/RunLoop.hpp>
