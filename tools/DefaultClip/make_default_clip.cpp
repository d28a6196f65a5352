// Makes the example host's default camera clip from the project's test photos: a
// portrait MJPG video in which faces alternate with pictures without a face, each shown
// with a slow zoom and pan so that no two frames are alike.
//
//     make_default_clip <Tests/data> <output.avi>
//
// The output depends only on the photos and this program.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const cv::Size frameSize(480, 640); // portrait, as a phone's front camera delivers upright
constexpr double framesPerSecond = 10;
constexpr int jpegQuality = 45;
// A little softness, as from a phone's camera; it also keeps the JPEG frames small.
constexpr double blurSigma = 0.6;

struct Shot {
    const char* photo; // under Tests/data
    double seconds;
    double focusX, focusY;   // point of the photo kept near the frame's centre (a face), 0..1
    double zoomFrom, zoomTo; // 1: the photo just covers the frame
    double panX;             // horizontal drift over the shot, as a fraction of the frame width
};

// Faces and pictures without a face take turns, 3 or 4 seconds each: at 10 frames per
// second enough frames for a detector's smoothing to settle either way.
const Shot shots[] = {
    {"faces/astronaut.jpg", 4, 0.44, 0.30, 1.00, 1.12, 0.04},
    {"nofaces/lake.jpg", 3, 0.50, 0.50, 1.00, 1.08, -0.10},
    {"faces/grace_hopper.jpg", 3, 0.52, 0.42, 1.05, 1.15, -0.04},
    {"nofaces/coffee.jpg", 3, 0.45, 0.55, 1.00, 1.10, 0.08},
    {"faces/einstein.jpg", 3, 0.53, 0.36, 1.00, 1.10, 0.03},
    {"nofaces/tulips.jpg", 3, 0.50, 0.50, 1.10, 1.00, 0.06},
    {"faces/curie.jpg", 3, 0.53, 0.45, 1.00, 1.12, -0.03},
};

// One frame of a shot at progress t (0..1): the photo scaled to cover the frame at the
// shot's zoom, centred on its focus point shifted by the pan, never showing past its
// edges.
cv::Mat frameOf(const cv::Mat& photo, const Shot& shot, double t) {
    const double eased = t * t * (3 - 2 * t);
    const double zoom = shot.zoomFrom + (shot.zoomTo - shot.zoomFrom) * eased;
    const double cover =
        std::max(double(frameSize.width) / photo.cols, double(frameSize.height) / photo.rows);
    const double scale = cover * zoom;
    // The part of the photo the frame shows, in photo pixels.
    const double width = frameSize.width / scale, height = frameSize.height / scale;
    double centerX = shot.focusX * photo.cols + (eased - 0.5) * shot.panX * width;
    double centerY = shot.focusY * photo.rows;
    centerX = std::clamp(centerX, width / 2, photo.cols - width / 2);
    centerY = std::clamp(centerY, height / 2, photo.rows - height / 2);
    // Photo to frame: scale, then move the centre to the frame's centre.
    cv::Matx23d transform(scale, 0, frameSize.width / 2.0 - centerX * scale, 0, scale,
                          frameSize.height / 2.0 - centerY * scale);
    cv::Mat frame;
    cv::warpAffine(photo, frame, transform, frameSize, cv::INTER_AREA, cv::BORDER_REPLICATE);
    cv::GaussianBlur(frame, frame, cv::Size(), blurSigma);
    return frame;
}

// A minimal AVI file of JPEG frames (MJPG), written here because OpenCV's own writers
// offer no control of the JPEG quality and make files several times larger.
class MjpegAviWriter {
public:
    MjpegAviWriter(cv::Size size, double fps) : size_(size), fps_(fps) {}

    void add(const cv::Mat& frame, int quality) {
        std::vector<std::uint8_t> jpeg;
        cv::imencode(".jpg", frame, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
        frames_.push_back(std::move(jpeg));
    }

    bool save(const std::filesystem::path& path) const {
        std::size_t largest = 0;
        for (const auto& f : frames_) {
            largest = std::max(largest, f.size());
        }
        const auto count = std::uint32_t(frames_.size());
        const auto width = std::uint32_t(size_.width), height = std::uint32_t(size_.height);

        Bytes movi;
        movi.fourcc("movi");
        Bytes index;
        for (const auto& f : frames_) {
            index.fourcc("00dc")
                .u32(0x10 /* key frame */)
                .u32(std::uint32_t(movi.size()))
                .u32(std::uint32_t(f.size()));
            movi.chunk("00dc", f);
        }

        Bytes avih;
        avih.u32(std::uint32_t(1e6 / fps_))
            .u32(std::uint32_t(largest * fps_))
            .u32(0)
            .u32(0x10 /* has index */);
        avih.u32(count)
            .u32(0)
            .u32(1)
            .u32(std::uint32_t(largest))
            .u32(width)
            .u32(height)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(0);
        Bytes strh;
        strh.fourcc("vids")
            .fourcc("MJPG")
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(1)
            .u32(std::uint32_t(fps_))
            .u32(0)
            .u32(count);
        strh.u32(std::uint32_t(largest))
            .u32(0xFFFFFFFF)
            .u32(0)
            .u16(0)
            .u16(0)
            .u16(std::uint16_t(width))
            .u16(std::uint16_t(height));
        Bytes strf; // BITMAPINFOHEADER
        strf.u32(40)
            .u32(width)
            .u32(height)
            .u16(1)
            .u16(24)
            .fourcc("MJPG")
            .u32(width * height * 3)
            .u32(0)
            .u32(0);
        strf.u32(0).u32(0);
        Bytes strl;
        strl.fourcc("strl").chunk("strh", strh.data).chunk("strf", strf.data);
        Bytes hdrl;
        hdrl.fourcc("hdrl").chunk("avih", avih.data).chunk("LIST", strl.data);
        Bytes avi;
        avi.fourcc("AVI ").chunk("LIST", hdrl.data).chunk("LIST", movi.data).chunk("idx1", index.data);
        Bytes file;
        file.chunk("RIFF", avi.data);

        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data.data()), std::streamsize(file.size()));
        return bool(out);
    }

private:
    struct Bytes {
        std::vector<std::uint8_t> data;
        std::size_t size() const { return data.size(); }
        Bytes& u16(std::uint16_t v) {
            data.push_back(std::uint8_t(v));
            data.push_back(std::uint8_t(v >> 8));
            return *this;
        }
        Bytes& u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
        Bytes& fourcc(const char* code) {
            data.insert(data.end(), code, code + 4);
            return *this;
        }
        // A RIFF chunk: code, length, data, padded to an even length.
        Bytes& chunk(const char* code, const std::vector<std::uint8_t>& body) {
            fourcc(code).u32(std::uint32_t(body.size()));
            data.insert(data.end(), body.begin(), body.end());
            if (body.size() % 2) {
                data.push_back(0);
            }
            return *this;
        }
    };

    cv::Size size_;
    double fps_;
    std::vector<std::vector<std::uint8_t>> frames_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Tests/data directory> <output.avi>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data = argv[1], output = argv[2];
    MjpegAviWriter writer(frameSize, framesPerSecond);
    int frames = 0;
    for (const Shot& shot : shots) {
        cv::Mat photo = cv::imread((data / shot.photo).string(), cv::IMREAD_COLOR);
        if (photo.empty()) {
            std::fprintf(stderr, "cannot read %s\n", (data / shot.photo).c_str());
            return 1;
        }
        const int count = int(shot.seconds * framesPerSecond);
        for (int i = 0; i < count; ++i) {
            writer.add(frameOf(photo, shot, count > 1 ? double(i) / (count - 1) : 0.0), jpegQuality);
            ++frames;
        }
        std::printf("%-24s frames %3d to %3d\n", shot.photo, frames - count, frames - 1);
    }
    if (!writer.save(output)) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %d frames, %dx%d, %.0f fps, %.1f s\n", output.c_str(), frames, frameSize.width,
                frameSize.height, framesPerSecond, frames / framesPerSecond);
    return 0;
}
