#pragma once

#include <string>

enum class AVErrorCode : int {
    unknown = 0,
    deviceNotConnected = 1,
    deviceInUseByAnotherApplication = 2,
    applicationIsNotAuthorizedToUseDevice = 3,
};

// Why a capture object could not be made. Returned through an out parameter that the
// caller may leave out.
struct AVError {
    AVErrorCode code = AVErrorCode::unknown;
    std::string localizedDescription;
};
