#pragma once

// Horizontal alignment of text within its rectangle. `natural` follows the text's
// writing direction: left for left-to-right text, right for right-to-left text.
enum class NSTextAlignment { left = 0, center = 1, right = 2, justified = 3, natural = 4 };
