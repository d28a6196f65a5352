#pragma once

// The face detector: option sets, detector images, faces, and the detector obtained
// per option set. Face rectangles are in pixels of the upright image (the frame turned
// and mirrored by the image's orientation), origin top-left, y down.

#include <FaceDetection/Face.hpp>
#include <FaceDetection/FaceDetectionError.hpp>
#include <FaceDetection/FaceDetector.hpp>
#include <FaceDetection/FaceDetectorOptions.hpp>
#include <FaceDetection/VisionImage.hpp>
