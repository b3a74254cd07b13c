#pragma once
// Screens that keep separate concerns (building their content, tracking,
// configuration) out of their own code hold a pluggable controller with an
// ordered list of view-controller services and call it from their own
// view-lifecycle methods; each service acts only on the steps it implements.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIResponder.hpp"

namespace quelmoapp {

/// One concern of a screen's view life cycle. Every step does nothing unless a service implements it.
class QMAViewControllerService {
public:
    virtual ~QMAViewControllerService() = default;
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidLayoutSubviews() {}
};

/// Forwards each step to every service, in list order, synchronously. The list is copied
/// at the first forwarded step: services set later are not seen. Main thread.
class QMAPluggableViewController : public uikit::UIResponder {
public:
    using Services = std::vector<std::shared_ptr<QMAViewControllerService>>;

    const Services& services() const { return services_; }
    void setServices(Services services) { services_ = std::move(services); }

    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidLayoutSubviews();

    /// The five steps by name ("viewDidLoad", "viewWillAppear", …), for owners that reach
    /// them through the runtime; none for any other name.
    static std::optional<uikit::Selector> stepSelector(std::string_view name);

private:
    const Services& lazyServices();

    Services services_;
    std::optional<Services> lazyServices_;
};

}  // namespace quelmoapp
