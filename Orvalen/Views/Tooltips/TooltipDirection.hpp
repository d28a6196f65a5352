#pragma once

// Where a tooltip's arrow points, and so on which side of its target the bubble stands.
enum class TooltipDirection {
    // The arrow under the body, pointing down: the bubble stands above its target.
    down,
    // The arrow at the body's right edge, pointing right: the bubble stands left of it.
    right,
};
