#pragma once

// A fixed, read-only page: where each family of data comes from and how fresh it is.

#include <QDialog>

class QString;
class QWidget;

namespace veltrane {

// The role property the page's style sheet selects labels on: "title", "live", "delayed", "body".
inline constexpr char kDataSourceRoleProperty[] = "dsRole";

// One card: a title and status row above a wrapped body; `live` colours the status green.
QWidget* dataSourceCard(QWidget* parent, const QString& title, const QString& status, bool live,
                        const QString& body);

class DataSourcesDialog : public QDialog {
    Q_OBJECT

public:
    explicit DataSourcesDialog(QWidget* parent = nullptr);
};

} // namespace veltrane
