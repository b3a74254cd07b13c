#include "Platform/UIKit/UIDatePicker.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace uikit {

namespace {

constexpr long datePickerFirstYear = 1;
constexpr long datePickerLastYear = 9999;
constexpr foundation::TimeInterval datePickerDaySeconds = 24 * 60 * 60;

std::string twoDigitText(long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Day, month and year in the order the locale writes a long date.
std::vector<UIDatePicker::Wheel> dateWheelsInLocaleOrder(const foundation::Locale& locale) {
    using W = UIDatePicker::Wheel;
    auto pattern = foundation::DateFormatter::dateFormat("yMMMMd", locale).value_or("d MMMM y");
    std::vector<std::pair<std::size_t, W>> found;
    for (auto [letter, wheel] : {std::pair{'d', W::day}, std::pair{'M', W::month}, std::pair{'y', W::year}}) {
        auto at = pattern.find(letter);
        if (at == std::string::npos && letter == 'M') at = pattern.find('L');
        found.push_back({at == std::string::npos ? pattern.size() : at, wheel});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<W> order;
    for (const auto& [at, wheel] : found) order.push_back(wheel);
    return order;
}

}  // namespace

// The data source and delegate of the inner wheels.
class UIDatePicker::Wheels final : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    explicit Wheels(std::weak_ptr<UIDatePicker> owner) : owner_(std::move(owner)) {}

    long numberOfComponentsInPickerView(UIPickerView&) override {
        auto owner = owner_.lock();
        return owner ? static_cast<long>(owner->wheels_.size()) : 0;
    }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) override {
        auto owner = owner_.lock();
        if (!owner || component >= static_cast<long>(owner->wheels_.size())) return 0;
        switch (owner->wheels_[component]) {
            case Wheel::day:
                return 31;
            case Wheel::month:
                return 12;
            case Wheel::year:
                return owner->lastYear() - owner->firstYear() + 1;
            case Wheel::hour:
                return 24;
            case Wheel::minute:
                return 60 / owner->minuteInterval_;
        }
        return 0;
    }
    std::optional<std::string> pickerViewTitleForRow(UIPickerView&, long row, long component) override {
        auto owner = owner_.lock();
        if (!owner || component >= static_cast<long>(owner->wheels_.size())) return std::nullopt;
        switch (owner->wheels_[component]) {
            case Wheel::day:
                return std::to_string(row + 1);
            case Wheel::month:
                return row < static_cast<long>(owner->monthNames_.size()) ? owner->monthNames_[row]
                                                                          : std::to_string(row + 1);
            case Wheel::year:
                return std::to_string(owner->firstYear() + row);
            case Wheel::hour:
                return twoDigitText(row);
            case Wheel::minute:
                return twoDigitText(row * owner->minuteInterval_);
        }
        return std::nullopt;
    }
    void pickerViewDidSelectRow(UIPickerView&, long, long) override {
        if (auto owner = owner_.lock()) owner->userTurnedWheels();
    }

private:
    std::weak_ptr<UIDatePicker> owner_;
};

UIDatePicker::UIDatePicker(CGRect frame) : UIControl(frame), date_(foundation::Date::now()) {}

UIDatePicker::~UIDatePicker() = default;

std::shared_ptr<UIDatePicker> UIDatePicker::create(CGRect frame) {
    if (frame.size.height == 0) frame.size.height = UIPickerView::defaultHeight;
    return std::make_shared<UIDatePicker>(frame);
}

std::shared_ptr<UIDatePicker> UIDatePicker::self() { return std::static_pointer_cast<UIDatePicker>(sharedView()); }

foundation::Locale UIDatePicker::locale() const { return locale_.value_or(foundation::Locale::current()); }

foundation::TimeZone UIDatePicker::timeZone() const { return timeZone_.value_or(foundation::TimeZone::current()); }

foundation::Calendar UIDatePicker::calendar() const {
    foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    calendar.setLocale(locale());
    calendar.setTimeZone(timeZone());
    return calendar;
}

long UIDatePicker::firstYear() const {
    return minimumDate_ ? calendar().component(foundation::CalendarComponent::year, *minimumDate_)
                        : datePickerFirstYear;
}

long UIDatePicker::lastYear() const {
    return std::max(firstYear(), maximumDate_ ? calendar().component(foundation::CalendarComponent::year, *maximumDate_)
                                              : datePickerLastYear);
}

foundation::Date UIDatePicker::clamped(foundation::Date date) const {
    if (minimumDate_ && date < *minimumDate_) date = *minimumDate_;
    if (maximumDate_ && date > *maximumDate_ && !(minimumDate_ && *maximumDate_ < *minimumDate_)) date = *maximumDate_;
    return date;
}

void UIDatePicker::setDatePickerMode(UIDatePickerMode mode) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setDatePickerMode");
    mode_ = mode;
    if (picker_) rebuild();
}

void UIDatePicker::setDate(foundation::Date date, bool animated) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setDate");
    date_ = clamped(date);
    if (picker_) showValue(animated);
}

void UIDatePicker::setMinimumDate(std::optional<foundation::Date> date) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setMinimumDate");
    minimumDate_ = date;
    date_ = clamped(date_);
    if (picker_) rebuild();
}

void UIDatePicker::setMaximumDate(std::optional<foundation::Date> date) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setMaximumDate");
    maximumDate_ = date;
    date_ = clamped(date_);
    if (picker_) rebuild();
}

void UIDatePicker::setLocale(std::optional<foundation::Locale> locale) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setLocale");
    locale_ = std::move(locale);
    if (picker_) rebuild();
}

void UIDatePicker::setTimeZone(std::optional<foundation::TimeZone> zone) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setTimeZone");
    timeZone_ = std::move(zone);
    if (picker_) showValue(false);
}

void UIDatePicker::setCountDownDuration(foundation::TimeInterval seconds) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setCountDownDuration");
    const auto step = static_cast<foundation::TimeInterval>(minuteInterval_ * 60);
    countDown_ = std::clamp(std::floor(seconds / step) * step, 0.0, datePickerDaySeconds - step);
    if (picker_) showValue(false);
}

void UIDatePicker::setMinuteInterval(long interval) {
    foundation::dispatchPreconditionOnMain("UIDatePicker.setMinuteInterval");
    minuteInterval_ = interval >= 1 && interval <= 30 && 60 % interval == 0 ? interval : 1;
    if (picker_) rebuild();
}

void UIDatePicker::ensureWheels() {
    if (picker_) return;
    picker_ = UIPickerView::create(bounds());
    wheelsAdapter_ = std::make_shared<Wheels>(self());
    addSubview(picker_);
    rebuild();
}

std::shared_ptr<UIPickerView> UIDatePicker::pickerView() {
    ensureWheels();
    return picker_;
}

const std::vector<UIDatePicker::Wheel>& UIDatePicker::wheels() {
    ensureWheels();
    return wheels_;
}

void UIDatePicker::layoutSubviews() {
    UIControl::layoutSubviews();
    ensureWheels();
    if (!(picker_->frame() == bounds())) {
        picker_->setFrame(bounds());
        picker_->layoutIfNeeded();
    }
}

void UIDatePicker::rebuild() {
    wheels_.clear();
    const auto order = dateWheelsInLocaleOrder(locale());
    switch (mode_) {
        case UIDatePickerMode::date:
            wheels_ = order;
            break;
        case UIDatePickerMode::time:
            wheels_ = {Wheel::hour, Wheel::minute};
            break;
        case UIDatePickerMode::dateAndTime:
            wheels_ = order;
            wheels_.push_back(Wheel::hour);
            wheels_.push_back(Wheel::minute);
            break;
        case UIDatePickerMode::countDownTimer:
            wheels_ = {Wheel::hour, Wheel::minute};
            break;
    }
    foundation::DateFormatter names;
    names.setLocale(locale());
    monthNames_ = names.monthSymbols();
    picker_->setDataSource(wheelsAdapter_);
    picker_->setDelegate(wheelsAdapter_);
    picker_->reloadAllComponents();
    showValue(false);
}

void UIDatePicker::showValue(bool animated) {
    using foundation::CalendarComponent;
    long values[5] = {};
    if (mode_ == UIDatePickerMode::countDownTimer) {
        auto minutes = static_cast<long>(countDown_ / 60);
        values[static_cast<int>(Wheel::hour)] = minutes / 60;
        values[static_cast<int>(Wheel::minute)] = (minutes % 60) / minuteInterval_;
    } else {
        auto parts =
            calendar().dateComponents({CalendarComponent::year, CalendarComponent::month, CalendarComponent::day,
                                       CalendarComponent::hour, CalendarComponent::minute},
                                      date_);
        values[static_cast<int>(Wheel::day)] = parts.day.value_or(1) - 1;
        values[static_cast<int>(Wheel::month)] = parts.month.value_or(1) - 1;
        values[static_cast<int>(Wheel::year)] = parts.year.value_or(firstYear()) - firstYear();
        values[static_cast<int>(Wheel::hour)] = parts.hour.value_or(0);
        values[static_cast<int>(Wheel::minute)] = parts.minute.value_or(0) / minuteInterval_;
    }
    for (long c = 0; c < static_cast<long>(wheels_.size()); ++c)
        picker_->selectRow(values[static_cast<int>(wheels_[c])], c, animated);
}

void UIDatePicker::userTurnedWheels() {
    using foundation::CalendarComponent;
    auto selected = [&](Wheel wheel) -> std::optional<long> {
        for (long c = 0; c < static_cast<long>(wheels_.size()); ++c) {
            if (wheels_[c] == wheel) return picker_->selectedRowInComponent(c);
        }
        return std::nullopt;
    };
    if (mode_ == UIDatePickerMode::countDownTimer) {
        const auto before = countDown_;
        auto seconds = static_cast<foundation::TimeInterval>(
            selected(Wheel::hour).value_or(0) * 3600 + selected(Wheel::minute).value_or(0) * minuteInterval_ * 60);
        // The platform never counts down from zero: it turns to one step.
        if (seconds == 0) seconds = static_cast<foundation::TimeInterval>(minuteInterval_ * 60);
        countDown_ = seconds;
        showValue(true);
        if (countDown_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
        return;
    }
    const auto cal = calendar();
    auto parts = cal.dateComponents({CalendarComponent::year, CalendarComponent::month, CalendarComponent::day,
                                     CalendarComponent::hour, CalendarComponent::minute, CalendarComponent::second},
                                    date_);
    if (auto year = selected(Wheel::year)) parts.year = firstYear() + *year;
    if (auto month = selected(Wheel::month)) parts.month = *month + 1;
    if (auto day = selected(Wheel::day)) parts.day = *day + 1;
    if (auto hour = selected(Wheel::hour)) parts.hour = *hour;
    if (auto minute = selected(Wheel::minute)) parts.minute = *minute * minuteInterval_;
    // A day the month does not have becomes its last day.
    foundation::DateComponents monthEnd;
    monthEnd.year = parts.year;
    monthEnd.month = parts.month.value_or(1) + 1;
    monthEnd.day = 0;
    if (auto last = cal.date(monthEnd))
        parts.day = std::min(parts.day.value_or(1), cal.component(CalendarComponent::day, *last));
    auto date = cal.date(parts);
    const auto before = date_;
    if (date) date_ = clamped(*date);
    showValue(true);
    if (!(date_ == before)) sendActionsForControlEvents(UIControlEventValueChanged);
}

}  // namespace uikit
