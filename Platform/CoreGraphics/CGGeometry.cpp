#include <CoreGraphics/CGGeometry.hpp>
