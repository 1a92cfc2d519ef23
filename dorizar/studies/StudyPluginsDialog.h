#pragma once

// The plug-in manager: the libraries the last scan of the user's studies folder blocked,
// each with "Trust && Load". Trusting records the library's digest and loads that one
// library at once; a library that then fails to load is not left trusted.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace veltrane::studies {
class StudyRegistry;
}

namespace veltrane {

class StudyPluginsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows exactly `untrustedPaths` (absolute library paths); loads into `registry`,
    // the process-wide one unless a test gives its own.
    explicit StudyPluginsDialog(const QStringList& untrustedPaths, QWidget* parent = nullptr,
                                studies::StudyRegistry* registry = nullptr);

    // The handler of one row's button: asks, trusts, loads, and reports in the row.
    void trustAndLoad(const QString& path, QPushButton* button, QLabel* status);
    // The libraries this dialog loaded, for the caller's own blocked list.
    const QStringList& loadedPaths() const { return loadedPaths_; }

signals:
    // One library was trusted and loaded.
    void pluginsChanged();

private:
    void addRow(const QString& path, QLayout* layout);

    studies::StudyRegistry& registry_;
    QStringList loadedPaths_;
};

} // namespace veltrane
