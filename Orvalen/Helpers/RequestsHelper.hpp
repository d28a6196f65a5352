#pragma once

#include <functional>

// Whether the app may use the camera, in the screen's own three values.
enum class CameraAuthorizationStatus {
    granted,      // camera access is authorised
    notRequested, // the user has not been asked yet
    unauthorized, // restricted or denied (or an unknown platform status), or the user refused
};

// Camera permission: reads the platform's video authorisation and asks the user for
// access. Stateless; never instantiated.
struct RequestsHelper {
    RequestsHelper() = delete;

    // Asks for camera access, whatever the current status. The completion runs exactly
    // once, later, on the main thread (never inside this call), with `granted` or
    // `unauthorized`.
    static void requestCameraPermission(std::function<void(CameraAuthorizationStatus)> completionHandler);

    // The current status, asked afresh from the platform at every call.
    static CameraAuthorizationStatus cameraAuthorizationStatus();
};
