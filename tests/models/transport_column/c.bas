SOLUTE COLUMN: ONE LAYER, ONE ROW, 201 COLUMNS OF 1 BY 1, THICKNESS 1, K 1
ENDS HELD AT 20 AND 0: DARCY FLUX 0.1, ONE STEADY PERIOD OF 100 D IN 100 STEPS
         1         1       201         1         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 199*1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
20.0 199*10.0 0.0
     100.0       100       1.0        SS
