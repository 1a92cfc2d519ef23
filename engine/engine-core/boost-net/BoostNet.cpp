// Asio's and Beast's own non-template code, compiled once for every program: each file
// that uses them is built with their separate-compilation switches and only declares it.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
