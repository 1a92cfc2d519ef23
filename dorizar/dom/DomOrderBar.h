// The order bar's buttons along the ladder's foot, made once with the ladder as their
// parent (which owns them) and laid out at each resize.
#pragma once

class QPushButton;

namespace veltrane {

struct DomOrderBar {
    QPushButton* buy = nullptr;
    QPushButton* sell = nullptr;
    QPushButton* mkt = nullptr;
    QPushButton* lmt = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* flatten = nullptr;
    QPushButton* reverse = nullptr;
    QPushButton* hedge = nullptr;
};

} // namespace veltrane
