#pragma once
// A control for a date, a time, both, or a count-down duration, shown as
// wheels. The date wheels follow the locale's order of day, month and year
// and its month names; time wheels count hours 0-23 and minutes in steps of
// the minute interval. A user's turn that comes to rest changes the value
// (a day past the month's end becomes its last day; a date outside the
// minimum and maximum goes back to the nearer limit and the wheels follow)
// and sends value-changed when the value differs; setting the value in code
// sends nothing. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIPickerView.hpp"

namespace uikit {

enum class UIDatePickerMode : long { time = 0, date, dateAndTime, countDownTimer };
enum class UIDatePickerStyle : long { automatic = 0, wheels, compact, inline_ };

class UIDatePicker : public UIControl {
public:
    /// What each wheel shows, in wheel order for the mode and locale.
    enum class Wheel { day, month, year, hour, minute };

    explicit UIDatePicker(CGRect frame);
    ~UIDatePicker() override;
    static std::shared_ptr<UIDatePicker> create(CGRect frame = {});

    UIDatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(UIDatePickerMode mode);
    UIDatePickerStyle preferredDatePickerStyle() const { return preferredStyle_; }
    void setPreferredDatePickerStyle(UIDatePickerStyle style) { preferredStyle_ = style; }
    /// Always wheels here.
    UIDatePickerStyle datePickerStyle() const { return UIDatePickerStyle::wheels; }

    /// Now, when created.
    foundation::Date date() const { return date_; }
    /// Kept within the minimum and maximum; the wheels turn to it.
    void setDate(foundation::Date date, bool animated = false);
    const std::optional<foundation::Date>& minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<foundation::Date> date);
    const std::optional<foundation::Date>& maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<foundation::Date> date);

    /// The current locale when none is set.
    foundation::Locale locale() const;
    void setLocale(std::optional<foundation::Locale> locale);
    /// The current zone when none is set.
    foundation::TimeZone timeZone() const;
    void setTimeZone(std::optional<foundation::TimeZone> zone);
    /// The Gregorian calendar in the picker's zone and locale.
    foundation::Calendar calendar() const;

    /// Seconds, in whole minute-interval steps, below one day.
    foundation::TimeInterval countDownDuration() const { return countDown_; }
    void setCountDownDuration(foundation::TimeInterval seconds);
    /// 1 to 30, dividing 60; any other value means 1.
    long minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(long interval);

    /// The wheels the picker turns, for drivers and tests.
    std::shared_ptr<UIPickerView> pickerView();
    const std::vector<Wheel>& wheels();

    void layoutSubviews() override;

private:
    class Wheels;
    friend class Wheels;
    std::shared_ptr<UIDatePicker> self();
    void ensureWheels();
    void rebuild();
    void showValue(bool animated);
    void userTurnedWheels();
    long firstYear() const;
    long lastYear() const;
    foundation::Date clamped(foundation::Date date) const;

    UIDatePickerMode mode_ = UIDatePickerMode::dateAndTime;
    UIDatePickerStyle preferredStyle_ = UIDatePickerStyle::automatic;
    foundation::Date date_;
    std::optional<foundation::Date> minimumDate_;
    std::optional<foundation::Date> maximumDate_;
    std::optional<foundation::Locale> locale_;
    std::optional<foundation::TimeZone> timeZone_;
    foundation::TimeInterval countDown_ = 0;
    long minuteInterval_ = 1;
    std::shared_ptr<UIPickerView> picker_;
    std::shared_ptr<Wheels> wheelsAdapter_;
    std::vector<Wheel> wheels_;
    std::vector<std::string> monthNames_;
};

}  // namespace uikit
