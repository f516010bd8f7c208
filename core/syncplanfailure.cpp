/*
 * Pairs a path with its failure reason, both set at construction and read back by value.
 */
#include "core/syncplanfailure.h"

SyncPlanFailure::SyncPlanFailure(const QString& path, Reason reason)
    : m_failureReason(reason)
    , m_path(path)
{
}

QString SyncPlanFailure::getPath() const { return m_path; }
SyncPlanFailure::Reason SyncPlanFailure::getFailureReason() const { return m_failureReason; }
