#pragma once

// The unit tests' operator new: it takes memory from malloc like the usual
// one, but a test can have it refuse one allocation, to see how memory
// running out is handled.

namespace failing_new {

// The allocation after `allowed` more have gone through throws
// std::bad_alloc; the ones after it succeed again.
void FailAfter(long allowed);

}  // namespace failing_new
