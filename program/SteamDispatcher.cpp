/*
 * Holds the global dispatcher pointer; constructing a dispatcher only logs a notice, and does
 * nothing at all without a logger.
 */
#include "program/SteamDispatcher.h"

#include "services/DebugUtils.h"

std::unique_ptr<TSteamAPIDispatcher> SteamDispatcher;

TSteamAPIDispatcher::TSteamAPIDispatcher() {
  if (const std::shared_ptr<TLogger> logger = Logger())
    logger->LogMessage("TSteamAPIDispatcher", "Create",
                       "SteamEnabled is on, but Steam networking is not available in this build");
}
