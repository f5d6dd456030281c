#include "QVNXGateway/product/product.h"
