// Draws the component's line icons with Cairo and writes each as name.png, name@2x.png
// and name@3x.png into the directory given on the command line.
//
// Every icon is drawn on a 24 x 24 grid, scaled to its size in points and then to the
// pixel scale. Icons that the component tints (close, face, retry) are black: only
// their shape counts. The others keep the colours drawn here.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each Icon pairs a drawing callback with its size, stroke width and colour; icons() builds the
// list, write() renders one icon at one pixel scale, and main runs every icon at scales 1, 2 and
// 3. write() sets the context state (grid scaling, source colour, line width, round caps and
// joins) before calling draw, so every helper inherits it. line, circle and dot stroke or fill at
// once, while roundedRect only builds a path and leaves painting to its caller. A failed PNG write
// is reported but does not stop the rest; the exit code records it.
struct Colour {
    double r, g, b;
};

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kThemeBlue{65 / 255.0, 100 / 255.0, 236 / 255.0};
constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * kPi / 180;
}

struct Icon {
    std::string name;
    double points;      // width and height in points
    double strokeWidth; // in grid units
    Colour colour;
    std::function<void(cairo_t*)> draw; // strokes and fills on the 24-unit grid
};

// cairo_stroke strokes and clears the whole current path, so any unpainted path built before this
// call is stroked along with the polyline.
void line(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
    bool first = true;
    for (auto [x, y] : points) {
        if (first) {
            cairo_move_to(cr, x, y);
            first = false;
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_stroke(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    // Starting a new sub-path stops Cairo from drawing a straight line from the previous current
    // point to the arc's start.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_stroke(cr);
}

void dot(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    // Corners run clockwise from top-right in Cairo's y-down space; Cairo joins consecutive arcs
    // with straight edges, and close_path adds the final top edge. For the camera body (x 2, w 20,
    // r 2.5) the right-hand corner centres sit at x 19.5.
    cairo_arc(cr, x + w - r, y + r, r, radians(-90), 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, radians(90));
    cairo_arc(cr, x + r, y + h - r, r, radians(90), radians(180));
    cairo_arc(cr, x + r, y + r, r, radians(180), radians(270));
    cairo_close_path(cr);
}

// A filled arrowhead at the end of a clockwise arc, pointing along it; the arc's end
// lies inside the arrowhead's base.
void arcArrowhead(cairo_t* cr, double cx, double cy, double r, double endDegrees, double size) {
    // The tip lies size units ahead along the tangent, and the base is pulled back a quarter of
    // size so the arc's end sits inside it. For retry_icon (size 3.2) the tip is 3.2 ahead, the
    // base 0.8 back, and the base reaches 2.56 either side of the arc.
    double a = radians(endDegrees);
    double endX = cx + r * std::cos(a), endY = cy + r * std::sin(a);
    double dirX = -std::sin(a), dirY = std::cos(a); // clockwise tangent
    double outX = std::cos(a), outY = std::sin(a);  // away from the centre
    double baseX = endX - dirX * size * 0.25, baseY = endY - dirY * size * 0.25;
    cairo_move_to(cr, endX + dirX * size, endY + dirY * size);
    cairo_line_to(cr, baseX + outX * size * 0.8, baseY + outY * size * 0.8);
    cairo_line_to(cr, baseX - outX * size * 0.8, baseY - outY * size * 0.8);
    cairo_close_path(cr);
    cairo_fill_preserve(cr);
    // The thin stroke rounds the arrowhead's corners; the width is restored because later strokes
    // in the same callback rely on it.
    double width = cairo_get_line_width(cr);
    cairo_set_line_width(cr, width * 0.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, width);
}

// A camera body with its viewfinder housing.
void cameraBody(cairo_t* cr) {
    // The body spans x 2 to 22; its top edge at y 7 is where the viewfinder housing meets it.
    roundedRect(cr, 2, 7, 20, 13.5, 2.5);
    cairo_stroke(cr);
    line(cr, {{8, 7}, {9.5, 4}, {14.5, 4}, {16, 7}});
}

std::vector<Icon> icons() {
    return {
        {"camera_icon", 200, 1.25, kThemeBlue,
         [](cairo_t* cr) {
             cameraBody(cr);
             circle(cr, 12, 13.75, 4);
             dot(cr, 18.5, 10, 0.7);
         }},
        {"check_icon", 30, 2.25, kThemeBlue,
         [](cairo_t* cr) {
             line(cr, {{4.5, 12.5}, {9.75, 17.75}, {19.5, 6.5}});
         }},
        {"ic_arrow_left", 24, 2, kBlack,
         [](cairo_t* cr) {
             line(cr, {{20, 12}, {4.5, 12}});
             line(cr, {{11, 5.5}, {4.5, 12}, {11, 18.5}});
         }},
        {"ic_camera_flip", 32, 1.5, kWhite,
         [](cairo_t* cr) {
             cameraBody(cr);
             // Two 120-degree arcs, from 190 to 310 and from 10 to 130, leave equal gaps, and each
             // ends in an arrowhead, so the arrows chase each other around the lens.
             const double cx = 12, cy = 13.75, r = 4;
             cairo_new_sub_path(cr);
             cairo_arc(cr, cx, cy, r, radians(190), radians(310));
             cairo_stroke(cr);
             arcArrowhead(cr, cx, cy, r, 310, 1.9);
             cairo_new_sub_path(cr);
             cairo_arc(cr, cx, cy, r, radians(10), radians(130));
             cairo_stroke(cr);
             arcArrowhead(cr, cx, cy, r, 130, 1.9);
         }},
        {"ic_close", 24, 2.25, kBlack,
         [](cairo_t* cr) {
             line(cr, {{6, 6}, {18, 18}});
             line(cr, {{18, 6}, {6, 18}});
         }},
        {"ic_done", 24, 2, kBlack,
         [](cairo_t* cr) {
             circle(cr, 12, 12, 9.5);
             line(cr, {{7.5, 12.25}, {10.5, 15.25}, {16.5, 9}});
         }},
        {"ic_face", 60, 1.5, kBlack,
         [](cairo_t* cr) {
             circle(cr, 12, 12, 9.75);
             dot(cr, 9, 10, 1.1);
             dot(cr, 15, 10, 1.1);
             cairo_new_sub_path(cr);
             // Angles grow clockwise with y pointing down, so the arc from 30 to 150 passes
             // through 90, below the centre: a smile.
             cairo_arc(cr, 12, 12.5, 4.25, radians(30), radians(150));
             cairo_stroke(cr);
         }},
        {"retry_icon", 30, 2, kBlack,
         [](cairo_t* cr) {
             const double cx = 11.5, cy = 12.5, r = 7.5;
             cairo_new_sub_path(cr);
             // The 245-degree arc leaves a gap from 285 round to 40, and the arrowhead points into
             // it.
             cairo_arc(cr, cx, cy, r, radians(40), radians(285));
             cairo_stroke(cr);
             arcArrowhead(cr, cx, cy, r, 285, 3.2);
         }},
    };
}

bool write(const Icon& icon, int scale, const std::string& directory) {
    // For example, camera_icon at scale 3 is 600 pixels, so the next scale maps each grid unit to
    // 25 pixels.
    int pixels = static_cast<int>(std::lround(icon.points * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    // The grid is scaled using the rounded pixel count, so the 24 units fill the canvas exactly.
    cairo_scale(cr, pixels / 24.0, pixels / 24.0);
    cairo_set_source_rgb(cr, icon.colour.r, icon.colour.g, icon.colour.b);
    cairo_set_line_width(cr, icon.strokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    icon.draw(cr);
    cairo_destroy(cr);

    // Scale 1 gets no suffix; scales 2 and 3 get @2x and @3x.
    std::string path =
        directory + "/" + icon.name + (scale == 1 ? "" : "@" + std::to_string(scale) + "x") + ".png";
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    // The status is read before the surface is freed, so it can still be reported afterwards.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "Could not write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error; 1 marks a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    bool ok = true;
    for (const auto& icon : icons()) {
        for (int scale : {1, 2, 3}) {
            // write() is called before the && so an earlier failure cannot skip later icons.
            ok = write(icon, scale, argv[1]) && ok;
        }
    }
    return ok ? 0 : 1;
}
