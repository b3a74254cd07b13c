/*
 * Makes colours with a light and an optional dark set of components, looks up named ones in a
 * bundle's JSON file, and picks the set to draw with. Named lookups go through a table kept per
 * bundle path and guarded by one mutex. The system colours and named colours with both variants
 * are built by dynamic, which keeps the dark variant one level deep; resolving, changing alpha and
 * comparing rely on that.
 */
#include "Platform/UIKit/UIColor.hpp"

#include <map>
#include <mutex>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"

namespace uikit {

namespace {

using ColorTable = std::map<std::string, UIColor, std::less<>>;

// Three or four numbers, or nothing: one entry that is not a number rejects the whole colour. [0,
// 122, 255] becomes 0, about 0.478 and 1, with alpha 1 from the preset array. Values are scaled
// but not clamped.
std::optional<UIColor> colorFromComponents(const foundation::Value& value) {
    const auto* list = value.asArray();
    if (!list || (list->size() != 3 && list->size() != 4)) return std::nullopt;
    double c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto number = (*list)[i].asDouble();
        if (!number) return std::nullopt;
        c[i] = *number;
    }
    return UIColor(c[0] / 255, c[1] / 255, c[2] / 255, c[3]);
}

// One table per bundle path, read on first use; a damaged file gives an empty table.
std::shared_ptr<const ColorTable> colorTable(const foundation::Bundle& bundle) {
    // Allocated once and never freed, so lookups made while the process shuts down don't meet a
    // destroyed mutex or map.
    static auto* mutex = new std::mutex();
    static auto* tables = new std::map<std::string, std::shared_ptr<const ColorTable>>();
    // Held while the file is read as well, so threads asking for the same bundle at once read it a
    // single time; lookups in other bundles wait meanwhile.
    std::lock_guard lock(*mutex);
    if (auto it = tables->find(bundle.bundlePath()); it != tables->end()) return it->second;
    auto table = std::make_shared<ColorTable>();
    if (auto path = bundle.pathForResource("Colors", "json")) {
        auto data = foundation::Data::contentsOfFile(*path);
        // A read error is carried over as a failed parse, so the one check below covers both.
        auto json = data.ok() ? foundation::JSONSerialization::jsonObject(data.value())
                              : foundation::Result<foundation::Value>(data.error());
        if (json.ok() && json.value().isDictionary()) {
            for (const auto& [name, entry] : *json.value().asDictionary()) {
                auto light = colorFromComponents(entry["light"]);
                // An entry without a usable light colour is left out, while a missing or malformed
                // dark one just makes the colour fixed.
                if (!light) continue;
                auto dark = colorFromComponents(entry["dark"]);
                table->emplace(name, dark ? UIColor::dynamic(*light, *dark) : *light);
            }
        }
    }
    (*tables)[bundle.bundlePath()] = table;
    // An empty table is remembered too, so a bundle without the file isn't searched again, and
    // later edits to the file go unseen while the process runs.
    return table;
}

}  // namespace

UIColor UIColor::dynamic(const UIColor& light, const UIColor& dark) {
    // Only the main components of each argument are copied. If `dark` is itself dynamic, its light
    // side is used and its own dark variant is dropped.
    UIColor color(light.red_, light.green_, light.blue_, light.alpha_);
    color.dark_ = std::make_shared<const UIColor>(dark.red_, dark.green_, dark.blue_, dark.alpha_);
    return color;
}

std::optional<UIColor> UIColor::named(std::string_view name, const std::shared_ptr<foundation::Bundle>& bundle) {
    const auto& source = bundle ? bundle : foundation::Bundle::mainBundle();
    if (!source) return std::nullopt;
    auto table = colorTable(*source);
    auto it = table->find(name);
    if (it == table->end()) return std::nullopt;
    return it->second;
}

UIColor UIColor::grayColor() { return colorWithWhite(0.5, 1); }

namespace {
// The 255.0 matters: dividing by an integer 255 would turn every component below 255 into 0. Alpha
// is already from 0 to 1.
UIColor rgb255(int r, int g, int b, CGFloat a = 1) { return UIColor(r / 255.0, g / 255.0, b / 255.0, a); }
}  // namespace

UIColor UIColor::systemBlueColor() { return dynamic(rgb255(0, 122, 255), rgb255(10, 132, 255)); }
UIColor UIColor::systemRedColor() { return dynamic(rgb255(255, 59, 48), rgb255(255, 69, 58)); }
UIColor UIColor::systemGreenColor() { return dynamic(rgb255(52, 199, 89), rgb255(48, 209, 88)); }
UIColor UIColor::systemOrangeColor() { return dynamic(rgb255(255, 149, 0), rgb255(255, 159, 10)); }
// Both appearances match, yet the colour still counts as dynamic and so differs from a fixed
// colour with the same components.
UIColor UIColor::systemGrayColor() { return dynamic(rgb255(142, 142, 147), rgb255(142, 142, 147)); }
UIColor UIColor::systemBackgroundColor() { return dynamic(rgb255(255, 255, 255), rgb255(0, 0, 0)); }
UIColor UIColor::secondarySystemBackgroundColor() { return dynamic(rgb255(242, 242, 247), rgb255(28, 28, 30)); }
UIColor UIColor::systemGroupedBackgroundColor() { return dynamic(rgb255(242, 242, 247), rgb255(0, 0, 0)); }
UIColor UIColor::secondarySystemGroupedBackgroundColor() { return dynamic(rgb255(255, 255, 255), rgb255(28, 28, 30)); }
UIColor UIColor::labelColor() { return dynamic(rgb255(0, 0, 0), rgb255(255, 255, 255)); }
// Secondary text (details, grouped section titles) reads at 4.5:1 or more on the plain and grouped backgrounds.
UIColor UIColor::secondaryLabelColor() { return dynamic(rgb255(60, 60, 67, 0.75), rgb255(235, 235, 245, 0.75)); }
UIColor UIColor::tertiaryLabelColor() { return dynamic(rgb255(60, 60, 67, 0.3), rgb255(235, 235, 245, 0.3)); }
// Lighter than secondary text, yet 3.5:1 on white (and on black in dark mode).
UIColor UIColor::placeholderTextColor() { return dynamic(rgb255(60, 60, 67, 0.6), rgb255(235, 235, 245, 0.6)); }
// The fills are translucent and show what lies behind them; their alpha is higher in dark mode.
UIColor UIColor::systemFillColor() { return dynamic(rgb255(120, 120, 128, 0.2), rgb255(120, 120, 128, 0.36)); }
UIColor UIColor::secondarySystemFillColor() {
    return dynamic(rgb255(120, 120, 128, 0.16), rgb255(120, 120, 128, 0.32));
}
UIColor UIColor::tertiarySystemFillColor() { return dynamic(rgb255(118, 118, 128, 0.12), rgb255(118, 118, 128, 0.24)); }
UIColor UIColor::separatorColor() { return dynamic(rgb255(60, 60, 67, 0.29), rgb255(84, 84, 88, 0.6)); }

UIColor UIColor::resolvedColor(const UITraitCollection& traits) const {
    // Any style other than dark falls through to the light components. Either way the result has
    // no dark variant, so resolving it again changes nothing.
    if (dark_ && traits.userInterfaceStyle == UIUserInterfaceStyle::dark) return *dark_;
    return UIColor(red_, green_, blue_, alpha_);
}

coregraphics::CGColor UIColor::cgColor() const {
    // The traits are read at the time of the call; the returned components don't follow a later
    // change of appearance.
    auto c = resolvedColor(UITraitCollection::current());
    return {c.red_, c.green_, c.blue_, c.alpha_};
}

UIColor UIColor::withAlphaComponent(CGFloat alpha) const {
    UIColor color(red_, green_, blue_, alpha);
    // Alpha replaces the old value in both variants and is not multiplied: 0.5 on
    // secondaryLabelColor gives 0.5, not 0.375. The dark variant is built anew because copies of
    // the colour share the old one.
    if (dark_) color.dark_ = std::make_shared<const UIColor>(dark_->red_, dark_->green_, dark_->blue_, alpha);
    return color;
}

bool operator==(const UIColor& a, const UIColor& b) {
    if (a.red_ != b.red_ || a.green_ != b.green_ || a.blue_ != b.blue_ || a.alpha_ != b.alpha_) return false;
    // With a dark variant missing on either side, the colours are equal only if both lack it. This
    // also keeps the next line from dereferencing null. The comparison there ends after one step,
    // since a dark variant has none of its own.
    if (!a.dark_ || !b.dark_) return !a.dark_ && !b.dark_;
    return *a.dark_ == *b.dark_;
}

}  // namespace uikit
