#include "bmp2spr/sheet_layout.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>

#include "bmp2spr/json_reader.h"
#include "os/os.h"
#include "sprite/sprite.h"

namespace {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  return quoted.append(text).append(1, '"');
}

// A rectangle or a size as the JSON gives it; each member read once.
struct Box {
  std::optional<std::uint64_t> X, Y, W, H;
};

// Reads an object of exactly the members that `box` has room for: "x",
// "y", "w" and "h", or with `sizeOnly` "w" and "h".
Box ReadBox(JsonReader& json, const std::string& what, bool sizeOnly) {
  Box box;
  json.ReadObject([&](const std::string& key) {
    std::optional<std::uint64_t>* member = key == "w" ? &box.W : key == "h" ? &box.H : nullptr;
    if (!sizeOnly && key == "x") member = &box.X;
    if (!sizeOnly && key == "y") member = &box.Y;
    if (!member) json.Refuse(what + " holds " + Quoted(key) + ", which it has not");
    if (*member) json.Refuse(what + " holds " + Quoted(key) + " twice");
    *member = json.ReadCount();
  });
  if (!box.W || !box.H || (!sizeOnly && (!box.X || !box.Y)))
    json.Refuse(what + (sizeOnly ? " lacks \"w\" or \"h\"" : " lacks one of \"x\", \"y\", \"w\" and \"h\""));
  return box;
}

struct RawFrame {
  std::string Name;
  Box Frame;
};

// The members of a frame: its rectangle under "frame", refused where
// "rotated", "trimmed" or a source size other than the rectangle's says
// that the picture is not the rectangle as it lies; with `list`, its name
// under "filename".
RawFrame ReadFrame(JsonReader& json, std::string name, bool list, std::size_t position) {
  RawFrame frame{std::move(name), {}};
  std::optional<Box> source, sourceSize;
  bool named = false, rotated = false, trimmed = false;
  const auto what = [&] { return list && !named ? "frame " + std::to_string(position) : Quoted(frame.Name); };
  json.ReadObject([&](const std::string& key) {
    if (key == "frame") {
      if (frame.Frame.W) json.Refuse(what() + " holds \"frame\" twice");
      frame.Frame = ReadBox(json, "the \"frame\" of " + what(), false);
    } else if (key == "rotated") {
      rotated = json.ReadBoolean();
    } else if (key == "trimmed") {
      trimmed = json.ReadBoolean();
    } else if (key == "spriteSourceSize") {
      source = ReadBox(json, "the \"spriteSourceSize\" of " + what(), false);
    } else if (key == "sourceSize") {
      sourceSize = ReadBox(json, "the \"sourceSize\" of " + what(), true);
    } else if (key == "filename" && list) {
      if (named) json.Refuse(what() + " holds \"filename\" twice");
      frame.Name = json.ReadString();
      named = true;
    } else {
      json.Skip();
    }
  });
  if (list && !named) json.Refuse(what() + " of \"frames\" has no \"filename\"");
  if (!frame.Frame.W) json.Refuse(what() + " has no \"frame\"");
  if (rotated) json.Refuse(what() + " is rotated, which is not read");
  const Box& box = frame.Frame;
  if (trimmed || (source && (*source->X != 0 || *source->Y != 0 || source->W != box.W || source->H != box.H)) ||
      (sourceSize && (sourceSize->W != box.W || sourceSize->H != box.H)))
    json.Refuse(what() + " is trimmed, which is not read");
  return frame;
}

// A frame's name as its number, the digits that end it before an
// extension (a last "." and what follows, unless all digits), and the rest.
struct NameParts {
  std::string_view Stem, Digits, Extension;
};

NameParts Parts(std::string_view name) {
  std::string_view base = name, extension;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos &&
      !std::all_of(name.begin() + dot + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    base = name.substr(0, dot);
    extension = name.substr(dot);
  }
  std::size_t start = base.size();
  while (start > 0 && base[start - 1] >= '0' && base[start - 1] <= '9') --start;
  return {base.substr(0, start), base.substr(start), extension};
}

// The number's digits without leading zeros, "0" for zero.
std::string_view Significant(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

bool NumberBelow(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// The frames put in the order of their names' numbers, refused where the
// numbers do not run from 0 or 1 on, each once.
void Order(std::vector<RawFrame>& frames, const JsonReader& json) {
  if (frames.empty()) json.Refuse("\"frames\" holds no frame");
  if (frames.size() > static_cast<std::size_t>(MaxFrames))
    json.Refuse(std::to_string(frames.size()) + " frames, more than the " + std::to_string(MaxFrames) +
                " a sprite file holds");
  std::vector<NameParts> parts;
  for (const RawFrame& frame : frames) {
    parts.push_back(Parts(frame.Name));
    if (parts.back().Digits.empty()) json.Refuse(Quoted(frame.Name) + " ends in no number");
    if (parts.back().Stem != parts.front().Stem || parts.back().Extension != parts.front().Extension)
      json.Refuse(Quoted(frames.front().Name) + " and " + Quoted(frame.Name) +
                  " are named differently, not only by their numbers");
  }
  std::vector<std::size_t> order(frames.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto number = [&](std::size_t k) { return Significant(parts[k].Digits); };
  // Frames of one number in the JSON's order, which sort keeps by their
  // places: stable_sort would take room of its own where there is some.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return NumberBelow(number(a), number(b)) || (number(a) == number(b) && a < b);
  });
  const std::string_view lowest = number(order.front());
  if (lowest != "0" && lowest != "1")
    json.Refuse("the lowest number, of " + Quoted(frames[order.front()].Name) + ", is " + std::string(lowest) +
                ", where frames are numbered from 0 or 1");
  const int start = lowest == "1";
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::string_view here = number(order[k]), before = number(order[k - 1]);
    if (here == before)
      json.Refuse(Quoted(frames[order[k - 1]].Name) + " and " + Quoted(frames[order[k]].Name) +
                  " have the same number, " + std::string(here));
    if (here != std::to_string(start + k))
      json.Refuse("no frame is numbered " + std::to_string(start + k) + ", between " +
                  Quoted(frames[order[k - 1]].Name) + " and " + Quoted(frames[order[k]].Name));
  }
  std::vector<RawFrame> ordered;
  ordered.reserve(frames.size());
  for (const std::size_t k : order) ordered.push_back(std::move(frames[k]));
  frames = std::move(ordered);
}

// Whether `image` ends in the extension of `form`, matched as the system
// matches names.
bool NamedAs(std::string_view image, PictureForm form) {
  const std::string_view extension = PictureExtension(form);
  return image.size() > extension.size() && os::SameFileName(image.substr(image.size() - extension.size()), extension);
}

std::string Size(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

PictureForm SheetPictureForm(std::string_view image) {
  return NamedAs(image, PictureForm::Png) ? PictureForm::Png : PictureForm::Bmp;
}

SheetLayout ReadSheetLayout(std::string_view text, const std::string& name) {
  JsonReader json(text, name);
  std::vector<RawFrame> frames;
  bool framesRead = false, metaRead = false;
  std::optional<std::string> image;
  std::optional<Box> size;
  json.ReadObject([&](const std::string& key) {
    if (key == "frames") {
      if (framesRead) json.Refuse("it holds \"frames\" twice");
      framesRead = true;
      if (json.Next() == JsonReader::Kind::Object)
        json.ReadObject([&](const std::string& frame) { frames.push_back(ReadFrame(json, frame, false, 0)); });
      else if (json.Next() == JsonReader::Kind::Array)
        json.ReadArray([&] { frames.push_back(ReadFrame(json, {}, true, frames.size())); });
      else
        json.Refuse("\"frames\" is neither an object nor a list");
    } else if (key == "meta") {
      if (metaRead) json.Refuse("it holds \"meta\" twice");
      metaRead = true;
      json.ReadObject([&](const std::string& member) {
        if (member == "image") {
          if (image) json.Refuse("\"meta\" holds \"image\" twice");
          image = json.ReadString();
        } else if (member == "size") {
          if (size) json.Refuse("\"meta\" holds \"size\" twice");
          size = ReadBox(json, "the \"size\" of \"meta\"", true);
        } else {
          json.Skip();
        }
      });
    } else {
      json.Skip();
    }
  });
  json.End();

  if (!framesRead) json.Refuse("it has no \"frames\"");
  if (!image) json.Refuse("it has no \"image\" in \"meta\"");
  if (!size) json.Refuse("it has no \"size\" in \"meta\"");
  // The picture is looked for beside the JSON, whatever folder its name
  // gives, so that the JSON leads to no other file.
  if (image->empty() || *image == "." || *image == ".." || image->find_first_of("/\\:") != std::string::npos)
    json.Refuse("its \"image\", " + Quoted(*image) + ", is not the name of a file beside it");
  if (!NamedAs(*image, PictureForm::Bmp) && !NamedAs(*image, PictureForm::Png))
    json.Refuse("its \"image\", " + Quoted(*image) + ", is named as neither a BMP nor a PNG file");
  if (*size->W > MaxSheetSide || *size->H > MaxSheetSide)
    json.Refuse("a sheet of " + Size(*size->W, *size->H) + ", larger than " + Size(MaxSheetSide, MaxSheetSide));
  Order(frames, json);

  const std::string first = Quoted(frames.front().Name);
  const std::uint64_t width = *frames.front().Frame.W, height = *frames.front().Frame.H;
  if (width == 0 || height == 0) json.Refuse(first + " is " + Size(width, height) + ", of no pixels");
  if (width > MaxCanvas || height > MaxCanvas)
    json.Refuse(first + " is " + Size(width, height) + ", larger than " + Size(MaxCanvas, MaxCanvas));
  SheetLayout layout{*image, static_cast<int>(*size->W), static_cast<int>(*size->H), static_cast<int>(width),
                     static_cast<int>(height), {}};
  layout.Frames.reserve(frames.size());
  for (RawFrame& frame : frames) {
    const Box& box = frame.Frame;
    if (*box.W != width || *box.H != height)
      json.Refuse(Quoted(frame.Name) + " is " + Size(*box.W, *box.H) + ", not " + Size(width, height) + " as " + first);
    if (*box.X + width > *size->W || *box.Y + height > *size->H)
      json.Refuse(Quoted(frame.Name) + " at x " + std::to_string(*box.X) + ", y " + std::to_string(*box.Y) +
                  " is not inside the sheet of " + Size(*size->W, *size->H));
    layout.Frames.push_back({std::move(frame.Name), static_cast<int>(*box.X), static_cast<int>(*box.Y)});
  }
  return layout;
}
