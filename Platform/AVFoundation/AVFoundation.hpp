#pragma once

#include <AVFoundation/AVCaptureConnection.hpp>
#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/AVCaptureDeviceInput.hpp>
#include <AVFoundation/AVCaptureInput.hpp>
#include <AVFoundation/AVCaptureMetadataInput.hpp>
#include <AVFoundation/AVCaptureOutput.hpp>
#include <AVFoundation/AVCaptureSession.hpp>
#include <AVFoundation/AVCaptureVideoDataOutput.hpp>
#include <AVFoundation/AVCaptureVideoOrientation.hpp>
#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>
#include <AVFoundation/AVError.hpp>
#include <AVFoundation/AVMediaType.hpp>
