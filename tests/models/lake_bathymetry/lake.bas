LAKE BATHYMETRY
LAKE FIXTURE
         3         3         4         1         4

         1         0
INTERNAL 1 (FREE) -1
1 1 1 1
1 0 0 1
1 1 1 1
INTERNAL 1 (FREE) -1
1 1 1 1
1 1 0 1
1 1 1 1
INTERNAL 1 (FREE) -1
1 1 1 1
1 1 1 1
1 1 1 1
    -999.0       0.0
CONSTANT 105.0
CONSTANT 105.0
CONSTANT 105.0
       7.0         7       1.0
