#pragma once
// The sweepstake link: its path, and on a cold start the block the search
// screen runs on its first load to switch to the search tab. Main thread.

#include <optional>
#include <string>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"

namespace quelmoapp {

class QMADeepLinkSweepstake : public foundation::NSObject {
public:
    static QMADeepLinkSweepstake& sharedInstance();

    /// Sweepstake (keeping the path, and on a cold start the switching block) when the link
    /// holds "/sweepstake"; none otherwise.
    QMADeepLinkType checkForSweepstakeDeepLink(const foundation::URL& url);
    /// Installs the block that switches to the search tab when run.
    void setupPhoneColdStartBlock();
    /// The page is shown: finished, then every deep-link property reset.
    void cleanUpSweepstake();
    void resetSweepstake();

    const std::optional<std::string>& sweepstake() const { return sweepstake_; }
    void setSweepstake(std::optional<std::string> path) { sweepstake_ = std::move(path); }
    /// Runs the installed block, if any, and answers whether there was one.
    bool runSweepstakePhoneColdstartBlock();
    bool hasSweepstakePhoneColdstartBlock() const { return static_cast<bool>(sweepstakePhoneColdstartBlock_); }

private:
    QMADeepLinkSweepstake() = default;
    std::optional<std::string> sweepstake_;
    foundation::UniqueFunction<void()> sweepstakePhoneColdstartBlock_;
};

}  // namespace quelmoapp
