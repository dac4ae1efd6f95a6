LAKE DRY AT THE BOTTOM OF ITS LAYER-2 CELLS
LAKE FIXTURE
         3         3         3         1         4

         1         0
CONSTANT 0
INTERNAL 1 (FREE) -1
0 0 0
0 0 1
0 0 0
CONSTANT 1
    -999.0       0.0
CONSTANT 108.0
CONSTANT 108.0
CONSTANT 95.0
      10.0        10       1.0
