#include "core/syncplanfailure.h"

SyncPlanFailure::SyncPlanFailure(const QString& path, Reason reason)
    : failureReason(reason)
    , path(path)
{
}

QString SyncPlanFailure::getPath() const { return path; }
SyncPlanFailure::Reason SyncPlanFailure::getFailureReason() const { return failureReason; }
