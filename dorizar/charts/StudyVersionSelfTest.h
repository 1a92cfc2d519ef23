// STUDYVER: the chart's asynchronous study recompute, checked on a hidden chart of its own
// with a build pool of its own. One line per guarantee, PASS only when the chart upheld it.
#pragma once

#include <functional>
#include <memory>

namespace veltrane {

class WorkspaceBuildService;

// Makes the service each check's chart computes on once its bars are in.
using StudyVersionServiceFactory = std::function<std::unique_ptr<WorkspaceBuildService>()>;

// The mode: every check on a worker pool. The number of failures.
int runStudyVersionTest();
// The same checks with the service `makeService` gives.
int runStudyVersionChecks(const StudyVersionServiceFactory& makeService);

} // namespace veltrane
