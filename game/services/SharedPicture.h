// The picture a player shares: the finished model, framed, above its name and the game's name,
// on a clean background. Square and large enough for any feed.
#pragma once

#include <string>

#include "engine/image/Image.h"
#include "engine/math/Color.h"

namespace engine::ui {
class Font;
}

namespace tessera {

struct SharedPictureStyle {
  engine::Color ink{0.18f, 0.2f, 0.26f, 1};
  engine::Color muted{0.45f, 0.47f, 0.52f, 1};
  float titleSize = 88;  // pixels, at 1080
  float footerSize = 44;
};

// Writes the two lines onto `picture` (3 or 4 channels), centred in its lowest
// fifth: the model's name in `bold`, the game's name below in `regular`. A missing font leaves its
// line out.
void CaptionSharedPicture(engine::Image& picture, const std::string& modelName, const std::string& appName,
                          engine::ui::Font* bold, engine::ui::Font* regular, const SharedPictureStyle& style = {});

// Draws one line of text centred across `picture` with its top at `top` (pixels from the top).
void DrawTextLine(engine::Image& picture, engine::ui::Font& font, const std::string& text, float pixelSize, int top,
                  const engine::Color& colour);

}  // namespace tessera
