#pragma once
// A map in a key window on the manual clock, and a delegate that records its calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/SDKs/Maps/MapView.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace maps::test {

class RecordingMapDelegate : public MapViewDelegate {
public:
    std::vector<std::string> calls;
    bool handlesMarkerTaps = false;
    std::optional<Coordinate> tapped;
    std::vector<CameraPosition> changes;

    bool mapViewDidTapMarker(MapView&, const std::shared_ptr<Marker>& marker) override {
        calls.push_back("tapMarker " + marker->title());
        return handlesMarkerTaps;
    }
    void mapViewDidTapAtCoordinate(MapView&, Coordinate coordinate) override {
        calls.push_back("tapMap");
        tapped = coordinate;
    }
    void mapViewWillMove(MapView&, bool gesture) override {
        calls.push_back(gesture ? "willMove gesture" : "willMove");
    }
    void mapViewDidChangeCameraPosition(MapView&, const CameraPosition& camera) override { changes.push_back(camera); }
    void mapViewIdleAtCameraPosition(MapView&, const CameraPosition&) override { calls.push_back("idle"); }
};

class MapTest : public ::testing::Test {
protected:
    quelmo::test::PhoneScreen phone;
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        clock = &phone.clock();
        window = phone.window();
        map = MapView::mapWithFrame(CGRect(0, 0, 400, 600), CameraPosition::camera({46.95, 7.45}, 12));
        window->addSubview(map);
        delegate = std::make_shared<RecordingMapDelegate>();
        map->setDelegate(delegate);
        ASSERT_TRUE(uikit::settle());
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<MapView> map;
    std::shared_ptr<RecordingMapDelegate> delegate;
};

}  // namespace maps::test
