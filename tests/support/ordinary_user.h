// Work run as an ordinary user, for whom file and folder permissions hold: tests
// run as root in CI, and root reads and writes whatever the modes say. The work
// runs in a forked child that first drops to `nobody` when the test is root.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace veldrix::test {

// The user and group the work runs as (the test's own when it is not root).
uid_t OrdinaryUserId();
gid_t OrdinaryGroupId();

// Makes the path belong to that user, so that the work may write it (a test that
// is not root owns its files already). False when it could not.
bool GiveToOrdinaryUser(const std::string& path);

// Runs work in a child as that user and returns what it answered. A child that
// could not drop its rights, or that died, answers "child failed: " and why.
std::string RunAsOrdinaryUser(const std::function<std::string()>& work);

// The words before a program's own that make file modes hold for it: for root,
// setpriv without the capabilities that pass over them (root's files stay its own).
std::vector<std::string> ModesHoldPrefix();

}  // namespace veldrix::test
