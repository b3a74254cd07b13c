#pragma once
// A section of a form: its title keys, header and footer blocks, and its rows,
// once as shown in normal mode and once with the extended-only rows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfigurationEntity.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormHeader.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFormConfiguration;

class QMUIVCFormSection : public QMUIVCFormConfigurationEntity, public std::enable_shared_from_this<QMUIVCFormSection> {
public:
    QMUIVCFormSection() = default;

    /// Fails when its header, footer or a row fails. Rows whose languages do not include the
    /// device's first preferred language are left out.
    bool parseConfigurationData(const foundation::Value::Dictionary& configurationData) override;

    const std::optional<std::string>& headerKey() const { return headerKey_; }
    void setHeaderKey(std::optional<std::string> v) { headerKey_ = std::move(v); }
    const std::optional<std::string>& footerKey() const { return footerKey_; }
    void setFooterKey(std::optional<std::string> v) { footerKey_ = std::move(v); }
    const std::shared_ptr<QMUIVCFormHeader>& header() const { return header_; }
    void setHeader(std::shared_ptr<QMUIVCFormHeader> h) { header_ = std::move(h); }
    const std::shared_ptr<QMUIVCFormHeader>& footer() const { return footer_; }
    void setFooter(std::shared_ptr<QMUIVCFormHeader> f) { footer_ = std::move(f); }
    /// The rows shown in normal mode: extendedRows without the extended-only ones, same objects.
    const std::vector<std::shared_ptr<QMUIVCFormRow>>& rows() const { return rows_; }
    /// Every row in description order.
    const std::vector<std::shared_ptr<QMUIVCFormRow>>& extendedRows() const { return extendedRows_; }
    std::shared_ptr<QMUIVCFormConfiguration> configuration() const { return configuration_.lock(); }
    void setConfiguration(const std::shared_ptr<QMUIVCFormConfiguration>& c) { configuration_ = c; }

private:
    void appendRow(const std::shared_ptr<QMUIVCFormRow>& row);

    std::optional<std::string> headerKey_;
    std::optional<std::string> footerKey_;
    std::shared_ptr<QMUIVCFormHeader> header_;
    std::shared_ptr<QMUIVCFormHeader> footer_;
    std::vector<std::shared_ptr<QMUIVCFormRow>> rows_;
    std::vector<std::shared_ptr<QMUIVCFormRow>> extendedRows_;
    std::weak_ptr<QMUIVCFormConfiguration> configuration_;
};

}  // namespace qmuiviewcontrollers
