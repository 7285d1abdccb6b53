// Checks a screenshot of the login screen taken by kavro-desk: the design-resolution picture,
// not blank or black, with several distinct colours, and the login button (tag 100 of the
// login layout) drawn where the layout puts it: a fill that is neither the background nor
// black, filled from side to side, with its light caption inside.
//
//   kavro_desk_login_screenshot_check PNG
//
// Exit status 0 when every check holds; each failed check is printed.
#include <cstdio>
#include <map>
#include <string>

#include "engine/file_utils.h"
#include "engine/layout/layout_loader.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/render/render_image.h"

namespace {

using kavro::engine::render::Rgba;
using kavro::engine::render::RgbaImage;

uint32_t Key(const Rgba& c) {
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

bool IsDark(const Rgba& c) {
    return c.r < 40 && c.g < 40 && c.b < 40;
}

bool IsLight(const Rgba& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

int g_nFailures = 0;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "screenshot check failed: %s\n", what.c_str());
        ++g_nFailures;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PNG\n", argv[0]);
        return 2;
    }
    std::string error;
    std::optional<RgbaImage> image = kavro::engine::render::LoadPicture(argv[1], &error);
    if (!image) {
        std::fprintf(stderr, "screenshot check failed: %s\n", error.c_str());
        return 1;
    }
    Check(image->width == 720 && image->height == 1280,
          "the picture is " + std::to_string(image->width) + "x" + std::to_string(image->height) +
              ", not the 720x1280 design resolution");
    if (g_nFailures != 0) {
        return 1;
    }

    // The whole picture: not one colour, not mostly black.
    std::map<uint32_t, int> colours;
    int black = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const Rgba c = image->At(x, y);
            ++colours[Key(c)];
            black += c.r == 0 && c.g == 0 && c.b == 0 ? 1 : 0;
        }
    }
    const int pixels = image->width * image->height;
    int most = 0;
    for (const auto& [colour, count] : colours) {
        most = std::max(most, count);
    }
    Check(colours.size() >= 16,
          "only " + std::to_string(colours.size()) + " distinct colours (a blank screen)");
    Check(black * 2 < pixels, std::to_string(black) + " of the pixels are black");
    Check(most * 100 < pixels * 95, "one colour covers more than 95% of the picture");

    // Where the login layout puts the login button.
    kavro::engine::FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
    kavro::engine::LayoutNodeResult layout =
        kavro::engine::LayoutLoader::CreateNode("csd/LoginScene.csb");
    if (!layout.ok()) {
        std::fprintf(stderr, "screenshot check failed: %s\n", layout.error.c_str());
        return 1;
    }
    kavro::engine::Node* button = layout.root->FindDescendantByTag(100);
    Check(button != nullptr, "the login layout has no tag 100");
    if (button == nullptr) {
        return 1;
    }
    const kavro::engine::Rect box = button->GetBoundingBoxWorld();
    const Rgba background = image->At(5, 5);
    std::map<uint32_t, int> inside;
    int light = 0;
    int count = 0;
    // Rows of the picture run from the top; design y from the bottom.
    for (int y = static_cast<int>(box.GetMinY()) + 4; y < static_cast<int>(box.GetMaxY()) - 4;
         ++y) {
        for (int x = static_cast<int>(box.GetMinX()) + 4; x < static_cast<int>(box.GetMaxX()) - 4;
             ++x) {
            const Rgba c = image->AtFromBottom(x, y);
            ++inside[Key(c)];
            light += IsLight(c) ? 1 : 0;
            ++count;
        }
    }
    Check(count > 1000, "the login button's region is only " + std::to_string(count) + " pixels");
    uint32_t fill = 0;
    int fillCount = 0;
    for (const auto& [colour, n] : inside) {
        if (n > fillCount) {
            fill = colour;
            fillCount = n;
        }
    }
    const Rgba fillColour{static_cast<uint8_t>(fill >> 16), static_cast<uint8_t>(fill >> 8),
                          static_cast<uint8_t>(fill), 255};
    char text[160];
    std::snprintf(text, sizeof text, "the login button's fill (%d,%d,%d) is the background or dark",
                  fillColour.r, fillColour.g, fillColour.b);
    Check(Key(fillColour) != Key(background) && !IsDark(fillColour), text);
    Check(fillCount * 2 > count, "the login button's region is not one filled area");
    // One button across the whole region: its upper and lower edge rows are the fill from
    // side to side (a row of smaller buttons there has gaps).
    for (int y : {static_cast<int>(box.GetMinY()) + 8, static_cast<int>(box.GetMaxY()) - 8}) {
        int across = 0;
        int filled = 0;
        for (int x = static_cast<int>(box.GetMinX()) + 4; x < static_cast<int>(box.GetMaxX()) - 4;
             ++x, ++across) {
            filled += Key(image->AtFromBottom(x, y)) == fill ? 1 : 0;
        }
        Check(filled * 100 >= across * 97,
              "row " + std::to_string(y) + " of the login button is not filled side to side (" +
                  std::to_string(filled) + " of " + std::to_string(across) + ")");
    }
    Check(light > 50 && light * 10 < count,
          "the login button's caption is missing (" + std::to_string(light) + " light pixels)");
    if (g_nFailures == 0) {
        std::printf("screenshot check passed: %zu colours, login button fill %d,%d,%d\n",
                    colours.size(), fillColour.r, fillColour.g, fillColour.b);
    }
    kavro::engine::AutoreleasePool::Instance().Drain();
    return g_nFailures == 0 ? 0 : 1;
}
