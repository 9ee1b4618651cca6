#pragma once
// Streams whose writes reach their file only when committed (members of save archives). Who
// writes a file through the file manager commits the stream before freeing it: the commit
// reports its failure, freeing the stream cannot.

#include "core/Streams.h"

class ICommitStream {
public:
  virtual ~ICommitStream() = default;
  // Makes what was written the file's content; raises when it cannot, and the file is then
  // as it was before.
  virtual void Commit() = 0;
};

// Commits AStream when it holds its writes; any other stream has written through already.
inline void CommitStream(TStream& AStream) {
  if (auto* committing = dynamic_cast<ICommitStream*>(&AStream)) committing->Commit();
}
