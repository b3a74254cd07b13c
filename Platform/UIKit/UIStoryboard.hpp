#pragma once
// Interface files: storyboards and nibs are registries of C++ builders, keyed
// by bundle path and name. The deliverable a resource belongs to registers
// its builders (from its bundle accessor, on first use; the main bundle's by
// main). A builder makes the controller through its archive constructor
// `T(UICoder&)`, then, when the view loads, makes the view tree, sets the
// outlets and names its embed segues; key-set attributes are plain calls.
//
// Loading a scene's view: the builder runs, awakeFromNib reaches every view
// it made, then the embed segues run (prepare(for:sender:) on the parent, the
// child joins), all inside loadView, so before the parent's viewDidLoad.
// A controller's awakeFromNib comes right after it is made.
//
// A missing name raises the platform's exception: NSInvalidArgumentException
// for a storyboard, a controller identifier or a segue identifier,
// NSInternalInconsistencyException for a nib.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

class UIStoryboard;
class UIStoryboardSceneBuilder;

/// What an archive constructor receives.
class UICoder {
public:
    UICoder(std::shared_ptr<UIStoryboard> storyboard, std::optional<std::string> identifier,
            std::optional<std::string> restorationIdentifier = {}, CGRect frame = {})
        : storyboard_(std::move(storyboard)),
          identifier_(std::move(identifier)),
          restorationIdentifier_(std::move(restorationIdentifier)),
          frame_(frame) {}

    const std::shared_ptr<UIStoryboard>& storyboard() const { return storyboard_; }
    /// The scene's identifier in its storyboard.
    const std::optional<std::string>& identifier() const { return identifier_; }
    const std::optional<std::string>& restorationIdentifier() const { return restorationIdentifier_; }
    /// For views: the frame the file gives.
    CGRect frame() const { return frame_; }

private:
    std::shared_ptr<UIStoryboard> storyboard_;
    std::optional<std::string> identifier_;
    std::optional<std::string> restorationIdentifier_;
    CGRect frame_;
};

class UIStoryboardSegue {
public:
    UIStoryboardSegue(std::optional<std::string> identifier, UIViewControllerPtr source,
                      UIViewControllerPtr destination);
    virtual ~UIStoryboardSegue() = default;

    /// A segue that performs through `handler`.
    static std::shared_ptr<UIStoryboardSegue> segueWithIdentifier(std::optional<std::string> identifier,
                                                                  UIViewControllerPtr source,
                                                                  UIViewControllerPtr destination,
                                                                  foundation::UniqueFunction<void()> handler);

    const std::optional<std::string>& identifier() const { return identifier_; }
    const UIViewControllerPtr& source() const { return source_; }
    const UIViewControllerPtr& destination() const { return destination_; }
    virtual void perform();

private:
    std::optional<std::string> identifier_;
    UIViewControllerPtr source_;
    UIViewControllerPtr destination_;
    foundation::UniqueFunction<void()> handler_;
};

enum class UIStoryboardSegueKind { show, present, embed, custom };

/// What a scene's view builder can do besides making views.
class UIStoryboardSceneBuilder {
public:
    /// Embeds the scene `destination` in `container` once the tree is built.
    void embed(const UIViewPtr& container, std::string destination, std::optional<std::string> identifier = {});

private:
    friend class UIStoryboard;
    struct Embed {
        std::weak_ptr<UIView> container;
        std::string destination;
        std::optional<std::string> identifier;
    };
    std::vector<Embed> embeds_;
};

/// One scene: how to make its controller and its view.
struct UIStoryboardScene {
    struct Segue {
        std::string destination;
        UIStoryboardSegueKind kind = UIStoryboardSegueKind::show;
        /// For custom segues: performs (source, destination).
        std::function<void(const UIViewControllerPtr&, const UIViewControllerPtr&)> perform;
    };
    /// Makes the controller (through its archive constructor).
    std::function<UIViewControllerPtr(UICoder&)> makeController;
    /// Makes the view tree, sets the controller's view and outlets, names embeds; none keeps
    /// the controller's own loadView.
    std::function<void(UIViewController&, UIStoryboardSceneBuilder&)> buildView;
    std::map<std::string, Segue> segues;
    /// Prototype cells by reuse identifier: each makes a fresh cell.
    std::map<std::string, std::function<UIViewPtr(UICoder&)>> prototypeCells;
    std::optional<std::string> restorationIdentifier;

    /// A scene whose controller is a `T` made by `T(UICoder&)`.
    template <class T>
    static UIStoryboardScene of(std::function<void(T&, UIStoryboardSceneBuilder&)> build = {}) {
        UIStoryboardScene scene;
        scene.makeController = [](UICoder& coder) -> UIViewControllerPtr { return std::make_shared<T>(coder); };
        if (build) {
            scene.buildView = [build = std::move(build)](UIViewController& controller, UIStoryboardSceneBuilder& b) {
                build(static_cast<T&>(controller), b);
            };
        }
        return scene;
    }
};

struct UIStoryboardDefinition {
    std::optional<std::string> initialScene;
    std::map<std::string, UIStoryboardScene> scenes;
};

class UIStoryboard : public std::enable_shared_from_this<UIStoryboard> {
public:
    /// Registers a storyboard; a second registration of the same bundle and name is refused (false).
    static bool registerStoryboard(const std::string& bundlePath, const std::string& name,
                                   UIStoryboardDefinition definition);
    /// The storyboard named in the bundle (the main bundle when null); raises
    /// NSInvalidArgumentException when none is registered.
    static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name,
                                                            const std::shared_ptr<foundation::Bundle>& bundle);
    static bool exists(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle);

    const std::string& name() const { return name_; }
    const std::string& bundlePath() const { return bundlePath_; }

    /// The initial scene's controller; null when the storyboard names none.
    UIViewControllerPtr instantiateInitialViewController();
    /// Raises NSInvalidArgumentException for an unknown identifier.
    UIViewControllerPtr instantiateViewControllerWithIdentifier(const std::string& identifier);
    /// A fresh prototype cell of a scene; null when the scene has none with that reuse identifier.
    UIViewPtr instantiatePrototypeCell(const std::string& sceneIdentifier, const std::string& reuseIdentifier);
    std::vector<std::string> prototypeCellIdentifiers(const std::string& sceneIdentifier) const;
    /// Registers the scene's prototype cells, by reuse identifier, with every table
    /// of `controller`'s view tree (not those of embedded controllers).
    void registerPrototypeCells(UIViewController& controller, const std::string& sceneIdentifier);

    // For controllers.
    /// Runs the scene's view builder for `controller`; false when the scene builds no view.
    bool loadViewOfController(UIViewController& controller, const std::string& sceneIdentifier);
    /// Runs a segue of the scene; false when the scene has none with that identifier.
    bool performSegue(UIViewController& source, const std::string& sceneIdentifier, const std::string& identifier,
                      const std::shared_ptr<foundation::NSObject>& sender);

    UIStoryboard(std::string bundlePath, std::string name, std::shared_ptr<const UIStoryboardDefinition> definition);

private:
    const UIStoryboardScene* scene(const std::string& identifier) const;
    UIViewControllerPtr instantiate(const std::string& identifier);

    std::string bundlePath_;
    std::string name_;
    std::shared_ptr<const UIStoryboardDefinition> definition_;
};

/// A nib's builder: makes the top-level objects, setting the owner's outlets.
using UINibBuilder = std::function<std::vector<std::shared_ptr<foundation::NSObject>>(
    const std::shared_ptr<foundation::NSObject>& owner)>;

class UINib {
public:
    static bool registerNib(const std::string& bundlePath, const std::string& name, UINibBuilder builder);
    /// The nib (the main bundle's when null). Unknown names give a nib whose
    /// instantiation raises NSInternalInconsistencyException, as the platform's do.
    static std::shared_ptr<UINib> nibWithName(const std::string& name,
                                              const std::shared_ptr<foundation::Bundle>& bundle);
    static bool exists(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle);

    /// Runs the builder: the top-level objects, after awakeFromNib reached every view made.
    std::vector<std::shared_ptr<foundation::NSObject>> instantiateWithOwner(
        const std::shared_ptr<foundation::NSObject>& owner);

    const std::string& name() const { return name_; }

    UINib(std::string bundlePath, std::string name, std::shared_ptr<const UINibBuilder> builder);

private:
    std::string bundlePath_;
    std::string name_;
    std::shared_ptr<const UINibBuilder> builder_;
};

/// Calls awakeFromNib on `view` and every view below it.
void UIViewAwakeFromNibTree(const UIViewPtr& view);

}  // namespace uikit
