#pragma once

#include <string>

// Kinds of media a device or port carries. Plain strings, compared by value.
using AVMediaType = std::string;

inline const AVMediaType AVMediaTypeVideo = "vide";
inline const AVMediaType AVMediaTypeAudio = "soun";
inline const AVMediaType AVMediaTypeMetadata = "meta";
