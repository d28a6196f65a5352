#pragma once

#include <CoreMedia/CMSampleBuffer.hpp>
#include <CoreMedia/CVPixelBuffer.hpp>
