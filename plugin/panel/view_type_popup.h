#pragma once
// The side panel's view-type popup: its titles and the model classes they
// stand for, both ways. Two titles share a class each ("Image" and
// "Image (Flatten)", "Text Input" and "Password Input"); the layer's kind and
// its direct value "isPassword" tell them apart on the way back.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appkit {
class NSPopUpButton;
}
namespace sketch {
class MSLayer;
}

namespace zelto {

// Direct layer values (1 or 0) the export reads.
inline constexpr const char* kShouldIgnoreLayer = "kShouldIgnoreLayer";
inline constexpr const char* kIsPasswordKey = "isPassword";

// The popup's items, as the panel's nib lists them.
const std::vector<std::string>& viewTypeTitles();

// nullopt for a missing title, "" for "-" and for a title not in the table;
// both of those failures are logged.
std::optional<std::string> modelClassFromTitle(const std::optional<std::string>& title);
// The name a stored view type goes by in the panel ("Container View" for
// "TDModelView"), the widget's included; nullopt for any other class.
std::optional<std::string> viewTypeName(std::string_view modelClass);
// nullopt for no class and for a class without a title (the latter logged):
// a widget has none, the popup neither shows nor makes widgets.
std::optional<std::string> titleForModelClass(const std::optional<std::string>& modelClass,
                                              const std::shared_ptr<sketch::MSLayer>& layer);

// Gives the popup back its items, enables it and selects the title of the
// layer's view type ("-" when it has none). A title that cannot be chosen
// ("Stack View") is shown as a disabled item.
void showViewTypeOfLayer(appkit::NSPopUpButton& popup, const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
