MULTI-NODE WELL ROW MODEL
ONE LAYER, COLUMN 1 FIXED AT 100, A WELL PUMPING 100 IN COLUMN 2
         1         1         2         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
100.0 100.0
       1.0         1       1.0
