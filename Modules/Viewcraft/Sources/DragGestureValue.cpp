#include "Modules/Viewcraft/Sources/DragGestureValue.hpp"

namespace viewcraft {

bool operator==(const DragGestureValueAdapter& a, const DragGestureValueAdapter& b) {
    const auto& x = a.value_;
    const auto& y = b.value_;
    return x.time == y.time && x.location == y.location && x.startLocation == y.startLocation &&
           x.translation == y.translation && x.predictedEndLocation == y.predictedEndLocation &&
           x.predictedEndTranslation == y.predictedEndTranslation;
}

}  // namespace viewcraft
