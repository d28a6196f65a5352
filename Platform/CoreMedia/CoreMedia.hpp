#pragma once

#include <CoreMedia/CMSampleBuffer.hpp>
#include <CoreMedia/CMTime.hpp>
#include <CoreMedia/CVPixelBuffer.hpp>
#include <CoreMedia/CVPixelBufferPool.hpp>
