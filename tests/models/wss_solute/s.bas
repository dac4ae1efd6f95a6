WSS SOLUTE: THE ONE-SYSTEM WATER SUPPLY OVER A ROW OF THREE CELLS, ONE SPECIES;
THE EXTRACTION CELL HELD AT 2.0, IMPORTED WATER AT 0.5; ONE STEADY STEP
         1         1         3         1         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 1 -1
    -999.0       0.0
CONSTANT       5.0
       1.0         1       1.0                   0
