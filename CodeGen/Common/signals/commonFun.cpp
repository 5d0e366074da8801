#include "commonFun.h"

// Neither map clamps; an empty range (umax == umin) gives an IEEE infinity or NaN.
extern "C" double mapD2wD(double u, double umin, double umax) { return (u - umin) / (umax - umin); }
extern "C" double maprD2D(double val, double umin, double umax) { return (umax - umin) * val + umin; }
