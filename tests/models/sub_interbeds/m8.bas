M8 VIRGIN DELAY BEDS AGAINST TERZAGHI
COLUMN 1 FIXED AT -10, COLUMN 2 STARTS AT 0
         1         1         2         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
-10.0 0.0
      24.0       100      1.07        TR         0
