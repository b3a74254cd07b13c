#pragma once
// One page of the picture carousel: empty until requested, a spinner while
// loading, then the picture, or the placeholder when there is none.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIImageView.hpp"

namespace quelmoapp {

class DetailPageImageView final : public uikit::UIImageView {
public:
    class DetailPageImageViewType {
    public:
        static DetailPageImageViewType loaded(uikit::UIImagePtr image) { return {Kind::loaded, std::move(image)}; }
        static DetailPageImageViewType loading() { return {Kind::loading, nullptr}; }
        static DetailPageImageViewType noImage() { return {Kind::noImage, nullptr}; }
        bool isLoaded() const { return kind_ == Kind::loaded; }
        bool isLoading() const { return kind_ == Kind::loading; }
        bool isNoImage() const { return kind_ == Kind::noImage; }
        const uikit::UIImagePtr& image() const { return image_; }
        /// Loaded types are equal when they hold the same image object (or both none).
        friend bool operator==(const DetailPageImageViewType&, const DetailPageImageViewType&) = default;

    private:
        enum class Kind { loaded, loading, noImage };
        DetailPageImageViewType(Kind kind, uikit::UIImagePtr image) : kind_(kind), image_(std::move(image)) {}
        Kind kind_;
        uikit::UIImagePtr image_;
    };

    /// The tag of the loading indicator among the view's subviews.
    static constexpr long activityIndicatorTag = 123456;

    using uikit::UIImageView::UIImageView;

    const std::optional<DetailPageImageViewType>& imageType() const { return imageType_; }
    /// Every assignment updates what the view shows.
    void setImageType(std::optional<DetailPageImageViewType> type);

private:
    void startLoading(uikit::UIActivityIndicatorViewStyle style);
    void stopLoading();

    std::optional<DetailPageImageViewType> imageType_;
};

}  // namespace quelmoapp
