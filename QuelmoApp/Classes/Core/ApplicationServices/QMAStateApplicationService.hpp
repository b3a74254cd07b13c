#pragma once
// The start classification and state restoration. Its class-level start state
// is read by the application delegate (the became-active gate, quick actions);
// the classification itself joins with the start-classification work, so until
// then a start is neither a state-restoration nor a first start unless set.

#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMAStateApplicationService : public QMAApplicationService {
public:
    /// Whether the current start restores saved state. Main thread.
    static bool isSrStart() { return isSrStart_; }
    static void setIsSrStart(bool isSrStart) { isSrStart_ = isSrStart; }
    /// Whether the current start is the application's very first. Main thread.
    static bool isFirstStart() { return isFirstStart_; }
    static void setIsFirstStart(bool isFirstStart) { isFirstStart_ = isFirstStart; }

private:
    static inline bool isSrStart_ = false;
    static inline bool isFirstStart_ = false;
};

}  // namespace quelmoapp
