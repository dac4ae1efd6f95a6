1999 LAKE STEADY STAGE OUTSIDE ITS BOUNDS
LAKE FIXTURE
         3         3         3         1         4

         1         0
INTERNAL 1 (FREE) -1
0 0 0
0 0 1
0 0 0
CONSTANT 0
CONSTANT 1
    -999.0       0.0
CONSTANT 120.0
CONSTANT 102.0
CONSTANT 102.0
       1.0         1       1.0        SS
