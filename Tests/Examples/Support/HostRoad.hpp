#pragma once

#include "HostApplication.hpp"

#include "Support/TestClock.hpp"

#include <AVFoundation/AVFoundation.hpp>
#include <AVFoundation/FrameSources/SyntheticFrameSource.hpp>
#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// The example host in-process, with everything outside it scripted: two synthetic
// cameras stepped by hand, the face detector's answers, the permission at start and
// the main loop's manual clock. Files go to a fresh folder per test.
class HostRoad {
public:
    explicit HostRoad(AVAuthorizationStatus permission, CGFloat scale = 1) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("orvalen-host-road-" + std::to_string(getpid()) + "-" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        AVCaptureDevice::resetToDefaults();
        for (auto* source : {&front, &back}) {
            *source = SyntheticFrameSource::make(48, 64);
        }
        AVCaptureDevice::setDevices({AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, front),
                                     AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, back)});
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, permission);
        application =
            std::make_unique<HostApplication>(CGSize{390, 844}, scale, folder.string(),
                                              [this](const std::string& line) { lines.push_back(line); });
        pumpMainLoop();
    }

    ~HostRoad() {
        application->host()->dismiss(false);
        pumpMainLoop();
        waitForFrames();
        application.reset();
        pumpMainLoop();
        AVCaptureDevice::resetToDefaults();
        std::filesystem::remove_all(folder);
    }

    // One camera frame's time: a frame from each camera (the camera in use passes it
    // on), answered by the detector with `face`, handled on the main loop, then the
    // clock moves on by a thirtieth of a second.
    void tick(bool face) {
        script->setAnswer(face ? ScriptedFaceDetector::Answer::found({{10, 12, 20, 24}})
                               : ScriptedFaceDetector::Answer::none());
        front->step();
        back->step();
        waitForFrames();
        pumpMainLoop();
        advanceClock(1.0 / 30);
    }

    // Waits until every frame given to the screen's camera has been handled.
    void waitForFrames() { waitUnder(*application->window()->layer()); }

    bool said(const std::string& part) const {
        for (const auto& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path folder;
    std::shared_ptr<ScriptedFaceDetector> script = ScriptedFaceDetector::install();
    std::shared_ptr<SyntheticFrameSource> front, back;
    std::vector<std::string> lines;
    std::unique_ptr<HostApplication> application;

private:
    static void waitUnder(const CALayer& layer) {
        if (auto preview = dynamic_cast<const AVCaptureVideoPreviewLayer*>(&layer)) {
            if (auto session = preview->session()) {
                for (const auto& output : session->outputs()) {
                    if (auto video = std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output)) {
                        if (auto queue = video->sampleBufferCallbackQueue()) {
                            queue->waitUntilIdle();
                        }
                    }
                }
            }
        }
        for (const auto& sublayer : layer.sublayers()) {
            waitUnder(*sublayer);
        }
    }
};
