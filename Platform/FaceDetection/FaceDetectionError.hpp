#pragma once

#include <string>

// Why a request got no list of faces, as a sentence for logs.
struct FaceDetectionError {
    std::string message;
};
