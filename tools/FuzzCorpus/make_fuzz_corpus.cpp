// Writes a seed corpus of small valid files for the fuzz targets in Fuzz/:
//
//   make_fuzz_corpus OUT_DIR
//
// makes OUT_DIR/FileFrameSourceFuzzer (images of every format the file source reads, a
// short video), OUT_DIR/UIImageFuzzer (PNG files in every pixel layout) and
// OUT_DIR/BundleImageFuzzer (the same PNG files, each after the byte that picks the
// icon's scale variant). Everything is drawn here; nothing is copied from elsewhere.

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A small picture with something in it: colour bars and a disc.
cv::Mat picture(int width, int height, int type = CV_8UC3) {
    // The bars are always drawn as 8-bit BGR; the type only selects the conversion at the end.
    cv::Mat bgr(height, width, CV_8UC3);
    for (int x = 0; x < width; ++x) {
        // Blue rises from 0 to 255 across the width while red falls; max(1, width - 1) avoids
        // dividing by zero for a 1-pixel-wide picture, and at width 12 column 11 gets blue 255.
        const cv::Scalar colour((x * 255) / std::max(1, width - 1), 128,
                                255 - (x * 255) / std::max(1, width - 1));
        cv::line(bgr, {x, 0}, {x, height - 1}, colour);
    }
    // The radius is a third of the shorter side, so the 2600x1 sliver gets radius 0.
    cv::circle(bgr, {width / 2, height / 2}, std::min(width, height) / 3, {30, 200, 30}, cv::FILLED);
    cv::Mat out;
    switch (type) {
    case CV_8UC1:
        cv::cvtColor(bgr, out, cv::COLOR_BGR2GRAY);
        return out;
    case CV_8UC4:
        cv::cvtColor(bgr, out, cv::COLOR_BGR2BGRA);
        out.forEach<cv::Vec4b>(
            [&](cv::Vec4b& p, const int* at) { p[3] = uchar((at[1] * 255) / std::max(1, width - 1)); });
        return out;
    case CV_16UC3:
        // Scaling by 257 maps 8-bit 255 exactly to 16-bit 65535.
        bgr.convertTo(out, CV_16UC3, 257.0);
        return out;
    default:
        return bgr;
    }
}

std::vector<uchar> encode(const std::string& extension, const cv::Mat& image) {
    std::vector<uchar> bytes;
    // Exiting stops the tool from writing a corpus that silently lacks a format.
    if (!cv::imencode(extension, image, bytes)) {
        std::fprintf(stderr, "cannot encode a %s file\n", extension.c_str());
        std::exit(1);
    }
    return bytes;
}

// A non-negative prefix is written as one byte before the data; the default of -1 writes none.
void write(const fs::path& path, const std::vector<uchar>& bytes, int prefix = -1) {
    std::ofstream out(path, std::ios::binary);
    if (prefix >= 0) {
        out.put(char(prefix));
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uchar> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; used here only for the video size in the summary.
    return std::vector<uchar>(std::istreambuf_iterator<char>(in), {});
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path files = out / "FileFrameSourceFuzzer", images = out / "UIImageFuzzer",
                   icons = out / "BundleImageFuzzer";
    // Clearing each folder first keeps seeds from earlier runs out of the new corpus.
    for (const auto& folder : {files, images, icons}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    const std::vector<std::pair<std::string, std::vector<uchar>>> pngs = {
        {"rgb.png", encode(".png", picture(12, 8))},
        {"grey.png", encode(".png", picture(9, 7, CV_8UC1))},
        {"alpha.png", encode(".png", picture(10, 10, CV_8UC4))},
        {"deep.png", encode(".png", picture(6, 5, CV_16UC3))},
        {"dot.png", encode(".png", picture(1, 1))},
        {"sliver.png", encode(".png", picture(2600, 1))},
    };
    int variant = 0;
    for (const auto& [name, bytes] : pngs) {
        write(files / name, bytes);
        write(images / name, bytes);
        // The prefix cycles 0, 1, 2, 0, 1, 2 over the six PNG files, so each value is used twice.
        write(icons / name, bytes, variant++ % 3);
    }
    write(files / "photo.jpg", encode(".jpg", picture(16, 12)));
    write(files / "grey.jpg", encode(".jpg", picture(8, 8, CV_8UC1)));
    write(files / "picture.bmp", encode(".bmp", picture(7, 5)));
    write(files / "picture.tiff", encode(".tiff", picture(6, 4)));
    write(files / "picture.ppm", encode(".ppm", picture(5, 3)));
    write(files / "picture.webp", encode(".webp", picture(8, 6)));

    const fs::path clip = files / "clip.avi";
    {
        cv::VideoWriter writer(clip.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                               cv::Size(16, 12));
        if (!writer.isOpened()) {
            std::fprintf(stderr, "cannot write %s\n", clip.c_str());
            return 1;
        }
        for (int i = 0; i < 3; ++i) {
            writer.write(picture(16, 12));
        }
    }
    std::printf("Seed corpus in %s: %zu files, %zu images, %zu icons (%zu bytes of video).\n", out.c_str(),
                std::size_t(std::distance(fs::directory_iterator(files), {})), pngs.size(), pngs.size(),
                readAll(clip).size());
    return 0;
}
